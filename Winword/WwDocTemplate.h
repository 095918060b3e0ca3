#pragma once
// The template of the documents section (resource 108, section type 32).
#include "sections/Prdoctmp.h"

class CWordDocTemplate : public CProjDocTemplate {
public:
    static constexpr int kResourceId = 108;
    static constexpr int kSectionType = 32;
    CWordDocTemplate();
};

// The factory of the template slot.
std::unique_ptr<CSectionTemplate> makeWordDocTemplate();
