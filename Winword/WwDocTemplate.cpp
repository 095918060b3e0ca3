/*
 * Ties the documents section to the section framework through two factories: one makes the
 * document, the other its view, and the latter gives null for a document of another class.
 */
#include "Winword/WwDocTemplate.h"

#include "Winword/Newdoc.h"
#include "Winword/Wwprjdc.h"
#include "Winword/Wwprjvw.h"

CWordDocTemplate::CWordDocTemplate()
    : CProjDocTemplate(
          kResourceId, kSectionType, [] { return std::unique_ptr<CProjDoc>(new CWordProjDoc); },
          [](CProjDoc& doc) -> CDocView* {
              auto* word = qobject_cast<CWordProjDoc*>(&doc);
              return word ? new CWordProjView(word) : nullptr;
          })
{
}

std::unique_ptr<CSectionTemplate> makeWordDocTemplate()
{
    winword::DefaultTemplatesRegistered();
    return std::make_unique<CWordDocTemplate>();
}
