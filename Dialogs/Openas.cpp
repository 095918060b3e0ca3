/*
 * Decides how a folder of unclear kind is opened or converted. PlanOpenAs matches the folder's
 * content bits against the templates and yields either a direct choice or a list of rows with a
 * suggestion; the constructor applies a direct choice at once. A row is an index into plan.rows,
 * whose values are indexes into the template list, so the two must not be mixed. OK chooses the
 * row's template, while converting may ask first and then runs without choosing one.
 */
#include "Dialogs/Openas.h"

#include "Common/Convert.h"
#include "base/Diagnostics.h"
#include "platform/MessageService.h"
#include "sections/SectionHost.h"
#include "suite/projects/ProjectServices.h"

namespace {

constexpr char kUnit[] = "Openas";
constexpr int kNothingSelected = 61239;
constexpr int kConvertOtherKind = 61240;
constexpr int kBuildingFem = 64;

// v & (v - 1) clears the lowest set bit: 8 & 7 is 0, but 12 & 11 leaves 8. Zero has no bit and is
// ruled out first.
bool singleBit(quint32 v) { return v != 0 && (v & (v - 1)) == 0; }

} // namespace

OpenAsPlan PlanOpenAs(quint32 content, const QList<OpenAsTemplate>& templates, int resource)
{
    OpenAsPlan plan;
    plan.content = content;
    // The whole value must equal a template's type; content with further bits set falls through to
    // the rows. A match returns with plan.rows still empty.
    if (resource == OpenAsOpen && content != 0)
        for (int i = 0; i < templates.size(); ++i)
            if (quint32(templates[i].sectionType) == content) {
                plan.choice = i;
                return plan;
            }
    // Keeps template indexes: a project page at 0, a text at 1, an empty text at 2 and a text at 3
    // give rows {1, 3}.
    for (int i = 0; i < templates.size(); ++i)
        if (!templates[i].projectPage && !templates[i].text.isEmpty()) plan.rows.append(i);
    if (resource == OpenAsOpen && plan.rows.size() == 1) {
        plan.choice = plan.rows.first();
        return plan;
    }
    // When the content has several bits, the first matching row in registration order is
    // suggested.
    const quint32 bits = content & QvSubfolderTypes;
    if (bits)
        for (int r = 0; r < plan.rows.size(); ++r)
            if (quint32(templates[plan.rows[r]].sectionType) & bits) {
                plan.suggestedRow = r;
                break;
            }
    // No template of the old calculation format exists: its folders are still converted as what
    // they are, so the content type stands in for the suggestion when it names one kind.
    if (plan.suggestedRow >= 0) plan.oldType = quint32(templates[plan.rows[plan.suggestedRow]].sectionType);
    else if (singleBit(bits)) plan.oldType = bits;
    return plan;
}

bool AsksBeforeConverting(const OpenAsPlan& plan, const QList<OpenAsTemplate>& templates, int row)
{
    // An oldType of 0 means that the old kind is unknown, so there is nothing to contrast with the
    // choice.
    if (row < 0 || row >= plan.rows.size() || plan.oldType == 0) return false;
    const quint32 selected = quint32(templates[plan.rows[row]].sectionType);
    if (plan.oldType == selected) return false;
    // Old calculation data going to the current calculation type is the same kind in a newer
    // format, so it needs no question.
    return !(plan.oldType == QvTypeCalcOld && selected == QvTypeCalc);
}

QString OldKindText(const OpenAsPlan& plan, const QList<OpenAsTemplate>& templates)
{
    if (plan.suggestedRow >= 0) return templates[plan.rows[plan.suggestedRow]].text;
    QvSectionType info;
    return qvproj_BGInfoByType(plan.oldType, info) ? info.displayName : QString::number(plan.oldType);
}

COpenAs::COpenAs(const QString& folder, const QString& group, const QString& project,
                 QList<OpenAsTemplate> templates, int resource)
    : m_folder(folder), m_group(group), m_project(project), m_templates(std::move(templates)), m_resource(resource)
{
    // Uses m_templates because the parameter was moved from in the initializer list.
    m_plan = PlanOpenAs(qvproj_TryBestType(folder), m_templates, resource);
    if (m_plan.choice >= 0) choose(m_plan.choice);
}

QString COpenAs::rowText(int row) const
{
    return row >= 0 && row < m_plan.rows.size() ? m_templates[m_plan.rows[row]].text : QString();
}

void COpenAs::choose(int templateIndex)
{
    m_chosenIndex = templateIndex;
    m_chosen = templateIndex >= 0 && templateIndex < m_templates.size() ? m_templates[templateIndex].impl : nullptr;
}

bool COpenAs::nothingSelected(int row)
{
    // Callers index plan.rows with row only after this has returned false.
    if (row >= 0 && row < m_plan.rows.size()) return false;
    platform::ShowMessage(kNothingSelected, {}, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
    return true;
}

COpenAs::Outcome COpenAs::OnOK(int row)
{
    if (nothingSelected(row)) return Outcome::Stay;
    const int index = m_plan.rows[row];
    if (m_templates[index].sectionType == int(QvTypeFem)) {
        // The FEM section lists what its information files describe: they are built first.
        const convert::FemDescriptorBuilder& builder = convert::femDescriptorBuilder();
        if (!builder) {
            qv_message("dsfe_BuildDsFiles is not available: the FEM library is not part of this build", m_folder,
                       QString(), kUnit, __LINE__);
            return Outcome::Stay;
        }
        convert::CConvertUi wait;
        wait.OpenWait(platform::messageText(kBuildingFem));
        QString error;
        const bool built = builder(m_folder, error);
        wait.CloseWait();
        // A failed build is reported but the folder is still opened; only a missing builder keeps
        // the dialog up.
        if (!built) qv_message("dsfe_BuildDsFiles failed", m_folder, error, kUnit, __LINE__);
    }
    choose(index);
    return Outcome::Ok;
}

bool COpenAs::convertAllowed(int row)
{
    if (nothingSelected(row)) return false;
    if (!AsksBeforeConverting(m_plan, m_templates, row)) return true;
    platform::MessageRequest question;
    question.id = kConvertOtherKind;
    question.text = platform::messageText(kConvertOtherKind, {OldKindText(m_plan, m_templates), rowText(row)});
    question.buttons = platform::MsgButtons::YesNo;
    question.icon = platform::MsgIcon::Question;
    return platform::ShowRequest(question) == platform::IdYes;
}

COpenAs::Outcome COpenAs::runConversion(int row, convert::CConvertUi& ui)
{
    QString group = m_group;
    QString project = m_project;
    const quint32 newType = quint32(m_templates[m_plan.rows[row]].sectionType);
    // Gets local copies, so m_group and m_project keep their values. The row must have passed
    // convertAllowed, as it is not checked here.
    convert::ConvertProject(group, project, m_folder, m_plan.oldType, newType, true, ui);
    if (CSectionHostFrame* frame = CSectionHost::frame()) frame->activateWindow();
    // Cancel tells the dialog to close with nothing to open; it does not say how the conversion
    // ended.
    return Outcome::Cancel;
}
