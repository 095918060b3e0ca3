/*
 * Holds the one program-wide host pointer that setInstance replaces and frame reads anew each
 * call.
 */
#include "sections/SectionHost.h"

namespace {
CSectionHost* g_sectionHost = nullptr;
}

CSectionHost* CSectionHost::instance() { return g_sectionHost; }

// The earlier host is not deleted; null uninstalls it.
void CSectionHost::setInstance(CSectionHost* host) { g_sectionHost = host; }

CSectionHostFrame* CSectionHost::frame() { return g_sectionHost ? g_sectionHost->mainFrame() : nullptr; }
