# Precompiled headers: the standard and Qt headers most sources include, compiled once for the
# libraries and programs (owned by the platform library, which every other one builds on) and
# once for the test programs (owned by the tests' common library, with the test frameworks).
# A target reuses the owner's header only where its compile flags agree with the owner's; the
# definitions of the owner must be a subset of the target's (GCC drops the header otherwise).

set(PRAVEL_PCH_HEADERS
  <algorithm> <array> <atomic> <cstdint> <cstring> <functional> <memory> <mutex> <optional>
  <string> <vector>
  <QAction> <QApplication> <QByteArray> <QCheckBox> <QComboBox> <QCoreApplication> <QDateTime>
  <QDialog> <QDir> <QFile> <QFileInfo> <QGroupBox> <QHash> <QHeaderView> <QKeyEvent> <QLabel>
  <QLineEdit> <QList> <QListWidget> <QObject> <QPointer> <QPushButton> <QRegularExpression>
  <QString> <QStringList> <QTabWidget> <QTableWidget> <QThread> <QTimer> <QVariant> <QWidget>)

# Not <QTest>: it includes its network, GUI and widget parts as the program's definitions say,
# so one header could not serve the test programs that link Qt's network module and those that
# do not.
set(PRAVEL_TEST_PCH_HEADERS ${PRAVEL_PCH_HEADERS}
  <gtest/gtest.h> <gmock/gmock.h> <QTemporaryDir> <QElapsedTimer>)

# The owner of the shared header (platform): compiles it.
function(pravel_pch_owner target headers_var)
  target_precompile_headers(${target} PRIVATE ${${headers_var}})
endfunction()

# A library or program that builds on the platform library.
function(pravel_pch target)
  if(TARGET platform AND NOT target STREQUAL "platform")
    target_precompile_headers(${target} REUSE_FROM platform)
  endif()
endfunction()

# A test program: reuses the header of the tests' common library.
function(pravel_test_pch target)
  target_precompile_headers(${target} REUSE_FROM testcommon)
endfunction()
