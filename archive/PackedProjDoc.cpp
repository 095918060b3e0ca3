/*
 * Both archive templates hand the same factory to CProjDocTemplate and differ only in their first
 * number, 88 or 92, so either kind gets a CPackedProjDoc, whose open succeeds without reading.
 */
#include "archive/PackedProjDoc.h"

namespace {
std::unique_ptr<CProjDoc> makePackedDocument() { return std::make_unique<CPackedProjDoc>(); }
} // namespace

CPackedProjDocTemplate::CPackedProjDocTemplate() : CProjDocTemplate(88, 0, makePackedDocument) {}
CPackedProjDocTemplate::~CPackedProjDocTemplate() = default;

CCabPackedProjDocTemplate::CCabPackedProjDocTemplate() : CProjDocTemplate(92, 0, makePackedDocument) {}
CCabPackedProjDocTemplate::~CCabPackedProjDocTemplate() = default;

// Each call makes a new template, owned by the caller.
std::unique_ptr<CSectionTemplate> makePackedProjDocTemplate() { return std::make_unique<CPackedProjDocTemplate>(); }
std::unique_ptr<CSectionTemplate> makeCabPackedProjDocTemplate()
{
    return std::make_unique<CCabPackedProjDocTemplate>();
}
