// embed: turns files into constant data of the program.
//
//   embed <namespace> <out.h> <out.cpp> <symbol>=<file> ...
//
// Each file becomes `extern const EmbeddedFile <namespace>::<symbol>`. The bytes go in through the
// assembler's .incbin from a block of assembly in <out.cpp>, so the compiler never parses them
// (as escaped string literals, the show's pictures and music made 44 MB of source). A NUL follows
// the last byte so that text files can be handed to APIs that want C strings. The build must
// assemble <out.cpp> again whenever a file changes (cmake/Embed.cmake makes the object depend on
// them); a file whose size differs from the one written here stops the assembly.
#include "files/new_file.h"
#include "files/standard_output.h"
#include "files/read_file.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Far above the largest content file (the music); a bigger one is a mistake in the file list.
constexpr size_t MaxFileBytes = size_t{512} << 20;

const char* const Usage =
    "usage: embed <namespace> <out.h> <out.cpp> <symbol>=<file> ...\n"
    "\n"
    "Writes <out.h> and <out.cpp>: each file becomes 'extern const EmbeddedFile <namespace>::<symbol>'\n"
    "(its path, its bytes followed by a NUL, and its size). Paths are read relative to the\n"
    "working directory and kept as given, for diagnostics. <out.cpp> brings the bytes in with the\n"
    "assembler's .incbin and names each file by its whole path: the build must assemble it again\n"
    "whenever one of the files changes.\n"
    "\n"
    "example: embed shaders out/demo_shaders.h out/demo_shaders.cpp \\\n"
    "             loading_bar_frag=shaders/host/loading_bar.frag\n";

struct Entry {
    std::string symbol;
    std::string path;
};

bool validSymbol(const std::string& s) {
    if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
    for (char c : s) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

// A namespace as C++ writes it: identifiers joined by "::".
bool validNamespace(const std::string& ns) {
    size_t start = 0;
    for (;;) {
        size_t sep = ns.find("::", start);
        if (!validSymbol(ns.substr(start, sep - start))) return false;
        if (sep == std::string::npos) return true;
        start = sep + 2;
    }
}

// `text` between double quotes, for a C++ string literal or an assembler string alike.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char ch : text) {
        if (ch == '\n') {
            out += "\\n";
            continue;
        }
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
    }
    return out + "\"";
}

// The assembler's name of a file's bytes: the dots keep it apart from every C and C++ symbol.
std::string assemblerName(const std::string& ns, const std::string& symbol) {
    std::string name = "demo_embedded." + ns + "." + symbol;
    for (size_t at; (at = name.find("::")) != std::string::npos;) name.replace(at, 2, ".");
    return name;
}

// The sections of read-only data differ between ELF, WebAssembly and PE/COFF, and COFF's
// assembler has no section stack: there the block comes first in the file and leaves the
// assembler in .text, where the compiler's output starts. WebAssembly's assembler cannot check
// a size after the fact.
const char* const AssemblyPrologue =
    "#if defined(__ELF__)\n"
    "#define EMBED_BEGIN \".pushsection .rodata,\\\"a\\\",@progbits\\n\"\n"
    "#define EMBED_END \".popsection\\n\"\n"
    "#define EMBED_OBJECT(name, bytes) \".hidden \" name \"\\n.type \" name \", @object\\n.size \" name \", \" bytes \"\\n\"\n"
    "#elif defined(__wasm__)\n"
    "#define EMBED_BEGIN \".section .rodata.demo_embedded,\\\"\\\",@\\n\"\n"
    "#define EMBED_END \".text\\n\"\n"
    "#define EMBED_OBJECT(name, bytes) \".hidden \" name \"\\n.type \" name \", @object\\n.size \" name \", \" bytes \"\\n\"\n"
    "#define EMBED_SIZE_CHECK(name, bytes, message) \"\"  /* its assembler has no such expression; .size holds it */\n"
    "#elif defined(_WIN32)\n"
    "#define EMBED_BEGIN \".section .rdata,\\\"dr\\\"\\n\"\n"
    "#define EMBED_END \".text\\n\"\n"
    "#define EMBED_OBJECT(name, bytes) \"\"\n"
    "#else\n"
    "#error \"embedded files need an ELF, WebAssembly or PE/COFF target\"\n"
    "#endif\n"
    "#ifndef EMBED_SIZE_CHECK\n"
    "#define EMBED_SIZE_CHECK(name, bytes, message) \".if . - \" name \" != \" bytes \"\\n.error \" message \"\\n.endif\\n\"\n"
    "#endif\n\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        return files::printToStandardOutput("embed", Usage) ? 0 : 1;
    }
    if (argc < 4) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const std::string ns = argv[1];
    if (!validNamespace(ns)) {
        std::fprintf(stderr, "embed: '%s' is not a namespace (C identifiers joined by '::')\n", argv[1]);
        return 2;
    }
    std::vector<Entry> entries;
    for (int i = 4; i < argc; ++i) {
        std::string arg = argv[i];
        size_t eq = arg.find('=');
        if (eq == std::string::npos || !validSymbol(arg.substr(0, eq))) {
            std::fprintf(stderr, "embed: '%s' is not <symbol>=<file> with a C identifier as symbol\n", argv[i]);
            return 2;
        }
        entries.push_back({arg.substr(0, eq), arg.substr(eq + 1)});
    }

    std::ostringstream h;
    h << "// Generated by tools/embed; do not edit.\n#pragma once\n#include <cstddef>\n\n"
         "#ifndef DEMO_EMBEDDED_FILE_DEFINED\n#define DEMO_EMBEDDED_FILE_DEFINED\n"
         "struct EmbeddedFile {\n"
         "    const char* name;           // path of the source file, for diagnostics\n"
         "    const unsigned char* data;  // the bytes, followed by a NUL\n"
         "    std::size_t size;           // byte count, without the NUL\n"
         "    const char* text() const { return reinterpret_cast<const char*>(data); }\n"
         "};\n#endif\n\nnamespace "
      << ns << " {\n";
    for (const Entry& e : entries) h << "extern const EmbeddedFile " << e.symbol << ";\n";
    h << "}  // namespace " << ns << "\n";

    std::ostringstream c, block, definitions;
    c << "// Generated by tools/embed; do not edit.\n#include \"" << argv[2] << "\"\n\n" << AssemblyPrologue;
    block << "__asm__(EMBED_BEGIN\n";
    definitions << "namespace " << ns << " {\n";
    for (const Entry& e : entries) {
        std::string bytes, reason;
        if (files::readFile(e.path, MaxFileBytes, bytes, reason) != files::ReadOutcome::Read) {
            std::fprintf(stderr, "embed: cannot read '%s' (%s); check the path in the file list\n", e.path.c_str(),
                         reason.c_str());
            return 1;
        }
        // The assembler runs in the build tree, so it gets the whole path; the program keeps the
        // path as given.
        const std::string source = std::filesystem::absolute(e.path).lexically_normal().string();
        const std::string name = assemblerName(ns, e.symbol);
        const std::string withNul = std::to_string(bytes.size() + 1);
        block << "        // " << e.symbol << "\n"
              << "        \".balign 16\\n.globl " << name << "\\n\"\n"
              << "        EMBED_OBJECT(\"" << name << "\", \"" << withNul << "\")\n"
              << "        \"" << name << ":\\n\"\n"
              << "        " << quoted(".incbin " + quoted(source) + "\n") << "\n"
              << "        \".byte 0\\n\"\n"
              << "        EMBED_SIZE_CHECK(\"" << name << "\", \"" << withNul << "\", "
              << quoted(quoted(e.path + " changed size since tools/embed read it: build again")) << ")\n";
        definitions << "extern const unsigned char " << e.symbol << "_bytes[" << withNul << "] __asm__(\"" << name
                    << "\");\n"
                    << "const EmbeddedFile " << e.symbol << " = {" << quoted(e.path) << ", " << e.symbol << "_bytes, "
                    << bytes.size() << "u};\n";
    }
    block << "        EMBED_END);\n\n";
    definitions << "}  // namespace " << ns << "\n";
    c << block.str() << definitions.str();

    for (auto [path, text] : {std::pair{argv[2], h.str()}, std::pair{argv[3], c.str()}}) {
        std::string reason;
        if (!files::replaceFile(path, text, reason)) {
            std::fprintf(stderr, "embed: cannot write '%s': %s\n", path, reason.c_str());
            return 1;
        }
    }
    return 0;
}
