// The links between the show's homes of facts: every constant baked into a program is the value
// its timeline gives the parameter, so a change in the timeline reaches every program.
#include "render/show_parts.h"
#include "timeline/show_timeline.h"
#include "timeline/value_types.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The numbers of "const <type> <name> = <value>;" in `text`, or none when it declares no such
// constant (a program that does not use the parameter).
bool bakedValue(const std::string& text, const std::string& type, const std::string& name, std::vector<float>& values) {
    const std::string head = "const " + type + " " + name + " = ";
    const size_t at = text.find(head);
    if (at == std::string::npos) return false;
    const size_t end = text.find(';', at);
    std::string value = text.substr(at + head.size(), end - at - head.size());
    values.clear();
    if (value == "true" || value == "false") {
        values.push_back(value == "true" ? 1.f : 0.f);
        return true;
    }
    const size_t open = value.find('(');
    if (open != std::string::npos) value = value.substr(open + 1);
    for (const char* p = value.c_str(); *p != '\0';) {
        char* next = nullptr;
        const float v = std::strtof(p, &next);
        if (next == p) {
            ++p;
            continue;
        }
        values.push_back(v);
        p = next;
    }
    return true;
}

TEST(ShowLinks, EveryBakedConstantIsTheTimelinesValue) {
    const Show show;
    std::vector<const char*> texts;
    for (const ShaderPass& pass : showState(show).scenePasses) texts.push_back(pass.source);
    for (const ShaderPass& pass : showState(show).postPasses) texts.push_back(pass.source);
    for (const EnvironmentProbe& probe : showState(show).probes)
        if (probe.skySource != nullptr) texts.push_back(probe.skySource);
    const timeline::Timeline& t = timeline::show;
    int checked = 0;
    for (int32_t track = 0; track < t.trackCount; ++track) {
        if (t.tracks[track].location >= 0) continue;
        const timeline::ValueTypeInfo* info = timeline::valueTypeInfo(t.tracks[track].type);
        ASSERT_NE(info, nullptr);
        const float* expected = t.values + t.trackFirstValue[track];  // the default comes first
        for (const char* text : texts) {
            std::vector<float> baked;
            if (!bakedValue(text, info->glslType, timeline::showTrackNames[track], baked)) continue;
            ASSERT_EQ(baked.size(), static_cast<size_t>(info->floats)) << timeline::showTrackNames[track];
            for (size_t i = 0; i < baked.size(); ++i)
                EXPECT_EQ(baked[i], expected[i]) << timeline::showTrackNames[track] << " component " << i;
            ++checked;
        }
    }
    EXPECT_GT(checked, 100) << "the programs bake the timeline's unanimated parameters";
}

}  // namespace
