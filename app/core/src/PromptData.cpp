#include "core/PromptData.h"

namespace core {

namespace {

// The keys of a preset in the presets file, in the order they are written and read.
constexpr auto kPresetFields = std::tuple{
    jsonField("id", &PromptData::id),
    jsonField("emoji", &PromptData::emoji),
    jsonField("name", &PromptData::name),
    jsonField("prompt", &PromptData::prompt),
    jsonField("systemPrompt", &PromptData::systemPrompt),
    jsonField("promptType", &PromptData::promptType),
    jsonField("programType", &PromptData::programType),
};

}  // namespace

Json JSONCodable<PromptData>::encode(const PromptData& value) {
  return encodeFields(value, kPresetFields);
}

PromptData JSONCodable<PromptData>::decode(const Json& json, const std::string& path) {
  return decodeFields<PromptData>(json, path, kPresetFields);
}

}  // namespace core
