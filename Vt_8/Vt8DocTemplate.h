#pragma once
// The template of the calculation section (resource 109, section type 1).
#include "sections/Prdoctmp.h"

class CVT8DocTemplate : public CProjDocTemplate {
public:
    static constexpr int kResourceId = 109;
    static constexpr int kSectionType = 1;
    CVT8DocTemplate();
};

// The factory of the template slot.
std::unique_ptr<CSectionTemplate> makeVt8Template();
