// Test helper started by qv_WinExec: writes its working folder and its arguments, one per line,
// to the file named by its first argument (through a temporary name, so a reader never sees half);
// with ARGDUMP_SHOW_HOME set, a last line "VIREON_HOME=<its value>".
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char* argv[])
{
    if (argc < 2) return 2;
    const std::string target = argv[1];
    const std::string temp = target + ".part";
    FILE* out = std::fopen(temp.c_str(), "w");
    if (!out) return 1;
    char cwd[4096];
    std::fprintf(out, "%s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
    for (int i = 2; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
    if (std::getenv("ARGDUMP_SHOW_HOME")) {
        const char* home = std::getenv("VIREON_HOME");
        std::fprintf(out, "VIREON_HOME=%s\n", home ? home : "");
    }
    std::fclose(out);
    return std::rename(temp.c_str(), target.c_str()) == 0 ? 0 : 1;
}
