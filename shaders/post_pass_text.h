// The own text of a post pass, assembled from its row of the pipeline table: its #define lines,
// the binding line of each input, then its pieces (files of shaders/post), each opened by
// "#line 1" so compiler messages keep the piece's own line numbers. The build writes the texts
// with it (tools/post_pass_text) and the studio assembles them again at run time.
#pragma once

#include "shaders/pipeline_table.h"

#include <string>
#include <string_view>
#include <vector>

namespace pipeline {

// The pass row of `program`, or null.
constexpr const PostPassRow* findPostPass(std::string_view program) {
    for (const PostPassRow& row : PostPassRows)
        if (program == row.program) return &row;
    return nullptr;
}

// Splits a '|'-separated field of the table.
inline std::vector<std::string> tableFieldItems(std::string_view field) {
    std::vector<std::string> items;
    while (!field.empty()) {
        const size_t bar = field.find('|');
        items.emplace_back(field.substr(0, bar));
        field = bar == std::string_view::npos ? std::string_view() : field.substr(bar + 1);
    }
    return items;
}

// The pieces of `row`: file names in shaders/post, in joining order.
inline std::vector<std::string> postPassPieces(const PostPassRow& row) { return tableFieldItems(row.pieces); }

// The text of `row` from the texts of its pieces, in postPassPieces order.
inline std::string postPassText(const PostPassRow& row, const std::vector<std::string>& pieceTexts) {
    const std::vector<std::string> pieces = postPassPieces(row);
    std::string names;
    for (const std::string& piece : pieces) names += (names.empty() ? "" : ", ") + piece;
    std::string text = "// Generated from " + names + " (shaders/post) and its row of shaders/pipeline_table.h.\n";
    for (const std::string& define : tableFieldItems(row.defines)) {
        const size_t eq = define.find('=');
        text += "#define " + define.substr(0, eq);
        if (eq != std::string::npos) {
            text += ' ';
            text += define.substr(eq + 1);
        }
        text += "\n";
    }
    for (int32_t i = 0; i < row.inputCount(); ++i) {
        text += "layout(binding = " + std::to_string(unitOf(row.inputs[i].attachment)) + ") uniform sampler2D " +
                row.inputs[i].sampler + ";\n";
    }
    for (const std::string& body : pieceTexts) text += "#line 1\n" + body;
    return text;
}

}  // namespace pipeline
