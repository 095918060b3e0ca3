#pragma once
// The document templates in their registration order. The order matters: among equally good
// templates the first registered one opens a section. A section type joins by naming its factory
// in its slot (app/TemplateSlots.cpp).
#include "sections/SectionTemplate.h"

#include <memory>
#include <span>

struct CTemplateSlot {
    int resourceId;
    int sectionType;
    const char* documentString;   // "\n"-separated fields, as a document template's resource string
    std::unique_ptr<CSectionTemplate> (*create)();   // null while the section type is not built
    bool needsLibrary;            // the section type's own library must start first
    bool (*initLibrary)();        // starts that library; null while it is not built
    int initFailureMessage;       // string id shown when it does not start
};

std::span<const CTemplateSlot> templateSlots();
// The templates registered before the shell registration: the project and the two archive kinds.
constexpr int kTemplatesBeforeShellRegistration = 3;

// A field of a document string: 0 window title ... 4 extension, 5 file type id, 6 file type name.
QString documentStringField(const QString& documentString, int index);
