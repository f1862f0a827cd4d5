#pragma once

// Field names of the customer and library tables, as the data sets and queries name them.

#include <QString>

namespace pravel {

inline const QString kFieldIdCust = QStringLiteral("id_cust");
inline const QString kFieldIdLib = QStringLiteral("id_lib");
inline const QString kFieldNameCust = QStringLiteral("name_cust");
inline const QString kFieldNameLib = QStringLiteral("name_lib");
inline const QString kFieldPanelType = QStringLiteral("id_s_type");
inline const QString kFieldVersion = QStringLiteral("Version");

}  // namespace pravel
