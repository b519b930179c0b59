// post_pass_text: writes the own text of one post pass from its row of the pipeline table and the
// pieces it names (shaders/post_pass_text.h). An unchanged text keeps its time stamp, so an edit
// to one piece rebuilds only the passes that use it.
#include "files/new_file.h"
#include "files/standard_output.h"
#include "files/read_file.h"
#include "shaders/post_pass_text.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr size_t MaxSourceBytes = size_t{16} << 20;  // far above any GLSL text

const char* const Usage =
    "usage: post_pass_text <program> <pieces folder> <output>\n"
    "\n"
    "Writes <output>, the text of the post pass <program> as its row of shaders/pipeline_table.h\n"
    "gives it: its #define lines, the binding line of each input, then its pieces read from\n"
    "<pieces folder>.\n"
    "\n"
    "example:\n"
    "  post_pass_text bloom_up_3 shaders/post build/shaders/post/texts/bloom_up_3.frag\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        return files::printToStandardOutput("post_pass_text", Usage) ? 0 : 1;
    }
    if (argc != 4) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const pipeline::PostPassRow* row = pipeline::findPostPass(argv[1]);
    if (!row) {
        std::fprintf(stderr, "post_pass_text: '%s' is no post pass of shaders/pipeline_table.h.\n", argv[1]);
        return 1;
    }
    std::vector<std::string> texts;
    for (const std::string& piece : pipeline::postPassPieces(*row)) {
        const std::filesystem::path path = std::filesystem::path(argv[2]) / piece;
        std::string text;
        std::string reason;
        if (files::readFile(path, MaxSourceBytes, text, reason) != files::ReadOutcome::Read) {
            std::fprintf(stderr, "post_pass_text: cannot read '%s' (%s); check the pieces of '%s' in the table.\n",
                         path.string().c_str(), reason.c_str(), argv[1]);
            return 1;
        }
        texts.push_back(std::move(text));
    }
    const std::string text = pipeline::postPassText(*row, texts);

    std::string old;
    std::string reason;
    if (files::readFile(argv[3], MaxSourceBytes, old, reason) == files::ReadOutcome::Read && old == text) return 0;
    if (!files::replaceFile(argv[3], text, reason)) {
        std::fprintf(stderr, "post_pass_text: cannot write '%s': %s.\n", argv[3], reason.c_str());
        return 1;
    }
    return 0;
}
