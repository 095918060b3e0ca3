#pragma once
// What `dossier-cli demo` puts into a Sektora section: four profiles with previews drawn here
// (an I-beam, a channel, an angle and a tube), one profile without a preview, and the stand-in
// for the profile program in the suite's bin folder.
#include <QImage>
#include <QString>

namespace sektora {

struct DemoProfile {
    const char* name;
    const char* shape;   // "I", "U", "L", "O"; null: no preview
    const char* data;    // the profile file's text
};
// I200, U160, L100x10, ROHR168 and OHNEBILD.
const DemoProfile* demoProfiles(int& count);

// The preview of a shape, drawn with QPainter (shapes only: no fonts, no display needed).
QImage drawProfilePicture(const QString& shape, int side = 480);

// The profiles (files that are there are kept). False with error when a file cannot be written.
bool fillDemoSection(const QString& folder, QString& error);

// bin/sektora of the suite home: with a folder it copies a sample profile in as NEU<n>, with a
// file it logs the call and opens the profile's preview with xdg-open when there is one.
bool installDemoProgram(QString& error);

} // namespace sektora
