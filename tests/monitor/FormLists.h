#pragma once

// The lists of a log view's form resource, built as the window builds them, for the tests of the
// record decoders.

#include "foundation/FormResource.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"

#include <stdexcept>
#include <string>

namespace pravel {

inline std::string str(const QString& text)
{
    return text.toStdString();
}

// The TParameter components of a form resource, built by the form loader as the window would
// build them; the window class itself is not needed for its lists.
class FormParameters {
public:
    explicit FormParameters(const QString& resource)
    {
        const FormNode form = ParseFormFile(resource);
        FormNode params;
        params.type = QStringLiteral("TDataModule");
        params.name = form.name;
        params.file = form.file;
        for (const FormNode& child : form.children) {
            if (child.type == QLatin1String("TParameter"))
                params.children.append(child);
        }
        module_.LoadForm(params);
    }
    const StringList& List(const char* name) const { return param(name)->LookUpList(); }
    const StringList& Range(const char* name) const { return param(name)->Range(); }
    QString UnknownName() const
    {
        const QString line = List("Unknown").Count() > 0 ? List("Unknown")[0] : QString();
        return line.left(line.lastIndexOf(QLatin1Char('=')));
    }

private:
    TParameter* param(const char* name) const
    {
        TParameter* p = module_.Param(QLatin1String(name));
        if (!p)
            throw std::runtime_error(std::string("the form has no list ") + name);
        return p;
    }
    TDataModule module_;
};

}  // namespace pravel
