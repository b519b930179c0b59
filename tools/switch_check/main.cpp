// switch_check <pass_variants.h> <stamp>: every name of the switch table (SwitchParameters) must
// be a located uniform that some program of the show declares; a misspelt or removed one would be
// ignored without a word. A name no program declares stops the build with the table's file and
// line; otherwise the stamp is written.
#include "render/pass_variants.h"
#include "render/show_parts.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: switch_check <pass_variants.h> <stamp>\n", stderr);
        return 2;
    }
    const Show show;
    int unknown = 0;
    for (const char* name : SwitchParameters) {
        bool declared = false;
        for (const ShaderPass& pass : showState(show).scenePasses) {
            const SwitchSet set = switchesOf(pass.source);
            for (int32_t i = 0; i < set.count; ++i) declared = declared || std::string(set.entries[i].name) == name;
        }
        for (const ShaderPass& pass : showState(show).postPasses) {
            const SwitchSet set = switchesOf(pass.source);
            for (int32_t i = 0; i < set.count; ++i) declared = declared || std::string(set.entries[i].name) == name;
        }
        if (declared) continue;
        // The line of the table that names it, for the message.
        std::ifstream table(argv[1]);
        int line = 0, at = 0;
        for (std::string text; std::getline(table, text);) {
            ++line;
            if (text.find(std::string("\"") + name + "\"") != std::string::npos) {
                at = line;
                break;
            }
        }
        std::fprintf(stderr, "%s:%d: the switch '%s' is a located uniform of no program of the show; correct its name or remove it\n",
                     argv[1], at, name);
        ++unknown;
    }
    if (unknown > 0) return 1;
    std::ofstream(argv[2]) << "every switch is declared\n";
    return 0;
}
