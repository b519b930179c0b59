/*
 * Turns a source tree into the running programs of a show. begin() pairs the recipes whose built
 * text the show runs with heap copies of that text, and reload() then composes each one anew,
 * compares it with the running copy and swaps in what differs. The composed text passes through
 * compose(), which gathers files by readTreeFile(), and swapIn(), which compiles it. The show
 * finds a pass by the address of its text, so a running string must stay alive until its
 * replacement is in. end() needs the same addresses to hand the built texts back, so it clears the
 * programs last.
 */
#include "studio/workshop.h"

#include "files/read_file.h"
#include "shaders/compose.h"
#include "shaders/post_pass_text.h"
#include "shaders/units.h"
#include "timeline/parameter_block.h"

#include <filesystem>

namespace studio {
namespace {

constexpr size_t MaxTreeFileBytes = size_t{16} << 20;  // far above any shader text

const std::string PostPieceFolder = "shaders/post/";

// Gives the timeline's path below the built source root, so that it can be looked up in another
// tree. With root /a and source /a/timeline/x the answer is timeline/x; a source outside the root,
// whose relative path would start with "..", is answered as its full built path.
std::string timelineRelativePath() {
    std::error_code ec;
    const auto relative = std::filesystem::relative(BuiltTimelineSource, BuiltSourceRoot, ec);
    if (ec || relative.empty() || *relative.begin() == "..") return BuiltTimelineSource;
    return relative.string();
}

}  // namespace

// Looks in fileCache first, so a unit shared by several programs is read from disk once a reload
// and all of them see the same text. Failures are not cached: each program that needs the file
// tries again and reports it.
bool Workshop::readTreeFile(const std::string& relative, std::string& text, std::string& why) {
    if (auto it = fileCache.find(relative); it != fileCache.end()) {
        text = it->second;
        return true;
    }
    const std::filesystem::path path = std::filesystem::path(root) / relative;
    std::string reason;
    if (files::readFile(path, MaxTreeFileBytes, text, reason) != files::ReadOutcome::Read) {
        why = path.string() + ": cannot be read (" + reason + "); restore the file or check --source.";
        return false;
    }
    fileCache[relative] = text;
    return true;
}

// Collects the unit files in the set's order and the program's own text last, derives the
// parameter block from all of them, then joins block, units and program. The order matters: files
// and strings run in parallel, and the last file is taken to be the program.
bool Workshop::compose(const LiveProgram& program, const timeline_source::TimelineSource& source, std::string& text,
                       std::string& why) {
    const ProgramRecipe& recipe = *program.recipe;
    std::vector<timeline_source::GlslFile> files;
    std::vector<int32_t> strings;
    const shader_units::UnitSet* unitSet = shader_units::findSet(recipe.unitSet);
    if (!unitSet) {
        why = program.name + ": no unit set '" + recipe.unitSet + "'";
        return false;
    }
    for (std::string_view unit : unitSet->units) {
        const shader_units::Unit* entry = shader_units::find(unit);
        timeline_source::GlslFile file{"shaders/units/" + std::string(unit) + ".glsl", ""};
        if (!entry || !readTreeFile(file.name, file.text, why)) return false;
        files.push_back(std::move(file));
        strings.push_back(entry->sourceString);
    }

    timeline_source::GlslFile own{program.name, ""};
    // A recipe without a text path is a post pass, whose text is assembled from its pieces; one
    // with a path is read as a single file.
    if (const pipeline::PostPassRow* row = recipe.text ? nullptr : pipeline::findPostPass(recipe.symbol)) {
        std::vector<std::string> pieceTexts;
        for (const std::string& piece : pipeline::postPassPieces(*row)) {
            if (!readTreeFile(PostPieceFolder + piece, pieceTexts.emplace_back(), why)) return false;
        }
        own.text = pipeline::postPassText(*row, pieceTexts);
    } else if (!recipe.text) {
        why = program.name + ": no post pass of that name in shaders/pipeline_table.h";
        return false;
    } else if (!readTreeFile(recipe.text, own.text, why)) {
        return false;
    }
    files.push_back(own);

    // The block can only be made now, since it is worked out from the texts of all files, the
    // program's own included.
    std::string block;
    if (!timeline_source::parameterBlock(source, files, block, why)) {
        why = program.name + ": " + why;
        return false;
    }
    std::vector<SourcePiece> pieces{{shader_units::ParameterBlockString, block}};
    // Stops one short of the end: strings has an entry for each unit but none for the program.
    // With three units, files holds four and i runs from 0 to 2.
    for (size_t i = 0; i + 1 < files.size(); ++i) pieces.push_back({strings[i], files[i].text});
    pieces.push_back({shader_units::ProgramString, files.back().text});
    text = composeShaderSource(pieces);
    return true;
}

// The show must already hold its built texts, because they decide which recipes are taken.
// Pointers are handed over in a second loop, once the vector has stopped growing, as a short
// name's characters may move with its element.
void Workshop::begin(const std::string& sourceRoot, Show& show_) {
    show = &show_;
    // The programs are swapped while the show plays: their copies with fixed switches are made as
    // frames need them, from the text running then.
    show->makeCopiesOnDemand(true);
    root = sourceRoot.empty() ? BuiltSourceRoot : sourceRoot;
    timelinePath = (std::filesystem::path(root) / timelineRelativePath()).string();
    programs.clear();
    for (int32_t i = 0; i < ProgramRecipeCount; ++i) {
        const ProgramRecipe& recipe = ProgramRecipes[i];
        const char* built = recipe.embedded->text();
        const bool sky = show->skyIs(built);
        if (!sky && !show->runsProgram(built)) continue;
        LiveProgram program{sky, &recipe, "", std::make_unique<const std::string>(built), "", ""};
        const pipeline::PostPassRow* row = recipe.text ? nullptr : pipeline::findPostPass(recipe.symbol);
        program.name = row ? PostPieceFolder + pipeline::postPassPieces(*row).back() : std::string(recipe.text ? recipe.text : "");
        programs.push_back(std::move(program));
    }
    // The passes run the same texts from here on, named as the tree names them.
    for (LiveProgram& program : programs) {
        if (program.sky)
            show->useSky(program.source->c_str());
        else
            show->replaceSource(program.recipe->embedded->text(), program.source->c_str(), program.name.c_str());
    }
}

// On failure the old program keeps running. `text` has to outlive the call when it succeeds, since
// its address becomes the one the pass is known by; reload() stores it in program.source.
bool Workshop::swapIn(const LiveProgram& program, const std::string& text, std::string& diagnostic) {
    if (!program.sky) return show->replaceProgram(program.source->c_str(), text.c_str(), program.name.c_str(), diagnostic);
    // The sky is compiled here first, so that a broken one never reaches the probes.
    ShaderPass trial = skyPass;
    // The trial starts as a copy of skyPass, so its program handle is zeroed to keep the compile
    // away from the one still in use. The old handle is released only after the trial has
    // compiled.
    trial.source = text.c_str();
    trial.name = program.name.c_str();
    trial.program = 0;
    if (!trial.compile(diagnostic)) return false;
    skyPass.release();
    skyPass = trial;
    show->useSky(text.c_str());
    return true;
}

// Works through timeline, programs and error text in that order. A failing program does not stop
// the others, and the timeline is swapped even when some programs failed.
ReloadResult Workshop::reload() {
    ReloadResult result;
    // Without this, edits made since the last reload would go unseen.
    fileCache.clear();
    std::vector<std::string> failures;

    // The timeline is read once a reload; an unchanged one is not parsed again, so saving a shader
    // swaps in the shader alone.
    std::string timelineText;
    timeline_source::TimelineSource candidate;
    timeline_source::SourceError sourceError;
    const bool readable = editedTimeline ? (timelineText = *editedTimeline, true)
                                             : timeline_source::readTimelineText(timelinePath, timelineText, sourceError);
    const bool timelineSame = hasTimeline && readable && timelineText == goodTimelineText;
    const bool timelineGood = readable && !timelineSame &&
                              timeline_source::parseTimeline(timelineText, timelinePath, candidate, sourceError);
    if (!timelineSame && !timelineGood) failures.push_back(sourceError.text());
    // Programs are composed with the new timeline if it parsed, otherwise with the last good one;
    // null means that none has been read yet.
    const timeline_source::TimelineSource* parameters = timelineGood ? &candidate : hasTimeline ? &timeline : nullptr;

    for (LiveProgram& program : programs) {
        if (!parameters) break;  // nothing to compose with until the timeline reads
        std::string text;
        std::string why;
        if (!compose(program, *parameters, text, why)) {
            failures.push_back(why);
            continue;
        }
        if (text == *program.source) continue;
        // A text that already failed is not compiled again, but its message is repeated, because
        // error is rebuilt from nothing at each reload.
        if (text == program.failedSource) {
            failures.push_back(program.failure);
            continue;
        }
        // The new text gets its own heap string before the swap, while program.source still holds
        // the old one that swapIn() looks the pass up by. The assignment after success frees the
        // old string.
        auto next = std::make_unique<const std::string>(std::move(text));
        std::string diagnostic;
        if (!swapIn(program, *next, diagnostic)) {
            program.failedSource = *next;
            program.failure = diagnostic;
            failures.push_back(diagnostic);
            continue;
        }
        program.source = std::move(next);
        result.skySwapped = result.skySwapped || program.sky;
        program.failedSource.clear();
        program.failure.clear();
        ++result.programsSwapped;
    }

    if (result.programsSwapped > 0) show->forgetVariants();
    // Comes after the program loop because parameters may point at candidate, which is moved from
    // here. The view is taken again from the new flat data, and it is a member because the show
    // receives its address.
    if (timelineGood) {
        goodTimelineText = std::move(timelineText);
        timeline = std::move(candidate);
        hasTimeline = true;
        flat = timeline_source::flatten(timeline);
        view = flat.view();
        show->useTimeline(&view);
        result.timelineSwapped = true;
    }

    // Gives every failure its own line without doubling line ends: "a" and "b\n" become "a\nb\n".
    error.clear();
    for (const std::string& failure : failures) {
        error += failure;
        if (!error.empty() && error.back() != '\n') error += '\n';
    }
    result.ok = failures.empty();
    return result;
}

// Does nothing to a show if begin() never ran, as show is then null and programs is empty.
void Workshop::end() {
    if (show) {
        show->useTimeline(nullptr);
        show->makeCopiesOnDemand(false);
    }
    for (LiveProgram& program : programs) {
        const EmbeddedFile& built = *program.recipe->embedded;
        if (program.sky)
            show->useSky(built.text());
        else
            show->replaceSource(program.source->c_str(), built.text(), built.name);
    }
    skyPass.release();
    programs.clear();
}

std::vector<std::string> watchedFolders(const Workshop& workshop) {
    return {(std::filesystem::path(workshop.root) / "shaders").string(),
            std::filesystem::path(workshop.timelinePath).parent_path().string()};
}

}  // namespace studio
