#pragma once
// The record factory that each section type supplies, once for the tests' section documents:
// Document is the section class under test, Position the record class of its positions.
#include "sections/Lnprdoc.h"

#include <QStringList>
#include <memory>

namespace fixture {

template <class Document, class Position = CFileProjPos>
class PositionDoc : public Document {
public:
    using Document::Document;

    std::unique_ptr<CProjPos> CreateNewProjPos(const CProjPos* templatePos) override
    {
        auto pos = std::make_unique<Position>();
        pos->m_pDoc = this;
        if (templatePos) pos->SetName(templatePos->m_szName);
        return pos;
    }
    // A new record named name at the end of the list.
    CProjPos* AppendNamed(const QString& name)
    {
        std::unique_ptr<CProjPos> pos = CreateNewProjPos(nullptr);
        pos->SetName(name);
        return this->AppendPosition(std::move(pos));
    }
    QStringList names() const
    {
        QStringList list;
        for (CProjPos* p = this->m_pFirstPos; p; p = p->m_pNext) list.append(p->m_szName);
        return list;
    }
};

} // namespace fixture
