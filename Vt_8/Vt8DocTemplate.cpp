/*
 * Supplies the calculation section's template with two factories, one for the document and one for
 * its view, which yields null for a document of another class.
 */
#include "Vt_8/Vt8DocTemplate.h"

#include "Vt_8/Vt8prjdc.h"
#include "Vt_8/Vt8prjvw.h"

CVT8DocTemplate::CVT8DocTemplate()
    : CProjDocTemplate(
          kResourceId, kSectionType, [] { return std::unique_ptr<CProjDoc>(new CVT8ProjDoc); },
          [](CProjDoc& doc) -> CDocView* {
              auto* calc = qobject_cast<CVT8ProjDoc*>(&doc);
              return calc ? new CVT8ProjView(calc) : nullptr;
          })
{
}

std::unique_ptr<CSectionTemplate> makeVt8Template() { return std::make_unique<CVT8DocTemplate>(); }
