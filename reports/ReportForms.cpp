#include "reports/ReportForms.h"

#include "foundation/DynForm.h"
#include "foundation/ReportedForm.h"
#include "reports/Preview.h"
#include "reports/ReportComponents.h"

namespace pravel {

void RegisterReportForms()
{
    RegisterReportComponents();
    RegisterPreviewComponents();
}

}  // namespace pravel
