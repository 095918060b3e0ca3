#pragma once
// The document templates of the two archive kinds (".dsb" packer archives, ".dsp" cabinet
// archives). They open no section: they exist so that the shell registration registers both
// extensions, and an archive opened from the desktop starts the program with its path, which
// the start-up hands to the restore command.
#include "sections/SectionTemplate.h"
#include "sections/Prdoctmp.h"
#include "sections/Projdoc.h"

#include <memory>

class QDataStream;

// An archive is never read or written as a document.
class CPackedProjDoc : public CProjDoc {
    Q_OBJECT
public:
    void Serialize(QDataStream&) {}
    bool OnOpenDocument(const QString&, const QString&, const QString&) override { return true; }
};

class CPackedProjDocTemplate : public CProjDocTemplate {
public:
    CPackedProjDocTemplate();
    ~CPackedProjDocTemplate() override;
};

class CCabPackedProjDocTemplate : public CProjDocTemplate {
public:
    CCabPackedProjDocTemplate();
    ~CCabPackedProjDocTemplate() override;
};

std::unique_ptr<CSectionTemplate> makePackedProjDocTemplate();
std::unique_ptr<CSectionTemplate> makeCabPackedProjDocTemplate();
