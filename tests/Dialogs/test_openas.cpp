// The open-as dialog's decisions as one table: the folder's content type, the templates in their
// order and the dialog's resource -> whether it shows, the template chosen without it, the rows,
// the suggested row, the old type passed to the conversion and whether converting into a row
// asks first (61240).
#include "Dialogs/Openas.h"
#include "suite/projects/ProjectServices.h"

#include <gtest/gtest.h>

namespace {

// The program's templates in registration order (project page, the two archive kinds, FEM, Word
// documents, Sektora, calculation), with the third field of their document strings.
QList<OpenAsTemplate> programTemplates()
{
    return {
        {nullptr, 0x8000, "QvProj", true}, {nullptr, 0, "", false},         {nullptr, 0, "", false},
        {nullptr, 4, "FEM Projekt", false}, {nullptr, 32, "Документы", false}, {nullptr, 1024, "Sektora", false},
        {nullptr, 1, "Проект ВЕЛТРА", false},
    };
}

// Today's build: only the project page, the archives and the calculation section.
QList<OpenAsTemplate> calcOnly()
{
    return {{nullptr, 0x8000, "QvProj", true}, {nullptr, 0, "", false}, {nullptr, 0, "", false},
            {nullptr, 1, "Проект ВЕЛТРА", false}};
}

struct Case {
    const char* name;
    quint32 content;
    bool all;                // programTemplates(), else calcOnly()
    int resource;
    bool dialog;
    int choice;              // template index, -1
    QList<int> rows;
    int suggested;
    quint32 oldType;
    QList<bool> asks;        // per row: 61240 before converting
};

TEST(OpenAsPlan, Decisions)
{
    // clang-format off
    const Case cases[] = {
        {"content of exactly one template's type opens with it", 0x20, true, OpenAsOpen, false, 4, {3, 4, 5, 6}, -1, 0, {}},
        {"the convert dialog never takes the shortcut", 0x20, true, OpenAsConvert, true, -1, {3, 4, 5, 6}, 1, 0x20,
         {true, false, true, true}},
        {"a project folder opens as the project", 0x8000, true, OpenAsOpen, false, 0, {}, -1, 0, {}},
        {"old calculation data: no template of its type, the content names the old type", 2, true, OpenAsOpen, true, -1,
         {3, 4, 5, 6}, -1, 2, {true, true, true, false}},
        {"one offered template opens at once", 2, false, OpenAsOpen, false, 3, {3}, -1, 0, {}},
        {"one offered template: the convert dialog still shows", 2, false, OpenAsConvert, true, -1, {3}, -1, 2, {false}},
        {"two kinds of content: the first row sharing a bit", 0x24, true, OpenAsConvert, true, -1, {3, 4, 5, 6}, 0, 4,
         {false, true, true, true}},
        {"unknown content: nothing suggested, nothing asked", 0, true, OpenAsOpen, true, -1, {3, 4, 5, 6}, -1, 0,
         {false, false, false, false}},
        {"a Drafta folder: no template, the content's type goes to the conversion", 8, true, OpenAsConvert, true, -1,
         {3, 4, 5, 6}, -1, 8, {true, true, true, true}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<OpenAsTemplate> templates = c.all ? programTemplates() : calcOnly();
        const OpenAsPlan plan = PlanOpenAs(c.content, templates, c.resource);
        EXPECT_EQ(plan.showDialog(), c.dialog);
        EXPECT_EQ(plan.choice, c.choice);
        if (c.dialog) {
            EXPECT_EQ(plan.rows, c.rows);
            EXPECT_EQ(plan.suggestedRow, c.suggested);
            EXPECT_EQ(plan.oldType, c.oldType);
            for (int r = 0; r < c.asks.size(); ++r) EXPECT_EQ(AsksBeforeConverting(plan, templates, r), c.asks[r]) << r;
        }
    }
}

TEST(OpenAsPlan, NoTemplateToOfferEndsWithoutADialog)
{
    const QList<OpenAsTemplate> templates{{nullptr, 0x8000, "QvProj", true}, {nullptr, 0, "", false}};
    for (int resource : {int(OpenAsOpen), int(OpenAsConvert)}) {
        const OpenAsPlan plan = PlanOpenAs(2, templates, resource);
        EXPECT_TRUE(plan.rows.isEmpty());
        EXPECT_FALSE(plan.showDialog());
        EXPECT_EQ(plan.choice, -1);
    }
}

TEST(OpenAsPlan, TheOldKindIsNamedByTheSuggestedRowElseByItsSectionType)
{
    const QList<OpenAsTemplate> templates = programTemplates();
    EXPECT_EQ(OldKindText(PlanOpenAs(0x20, templates, OpenAsConvert), templates), "Документы");
    EXPECT_EQ(OldKindText(PlanOpenAs(2, templates, OpenAsConvert), templates), "ВЕЛТРА 7");
}

} // namespace
