#include "records/StatisticsRecords.h"

#include "records/RecordSupport.h"

namespace tavix {
namespace {

using Json = nlohmann::ordered_json;

template <typename T>
void putOptional(Json& json, const char* key, const std::optional<T>& value) {
    if (value) json[key] = *value;
}

Json header(const std::string& id, double timestamp) {
    Json json;
    json["id"] = id;
    json["timestamp"] = records::isoTimestamp(timestamp, false);
    return json;
}

Json encode(const WordAnalysisEvent& event) {
    Json json = header(event.id, event.timestamp);
    json["word"] = event.word;
    json["wordLength"] = event.wordLength;
    json["currentLayoutID"] = event.currentLayoutID;
    Json details = Json::array();
    for (const auto& detail : event.scoringDetails) {
        details.push_back({{"profileCode", detail.profileCode},
                           {"word", detail.word},
                           {"score", detail.score},
                           {"isDictionaryMatch", detail.isDictionaryMatch}});
    }
    json["scoringDetails"] = std::move(details);
    json["decision"] = switchDecisionName(event.decision);
    putOptional(json, "targetLayoutID", event.targetLayoutID);
    putOptional(json, "frontApp", event.frontApp);
    return json;
}

Json encode(const ReplacementEvent& event) {
    Json json = header(event.id, event.timestamp);
    json["wordLength"] = event.wordLength;
    json["sourceLayoutID"] = event.sourceLayoutID;
    json["targetLayoutID"] = event.targetLayoutID;
    json["durationMs"] = event.durationMs;
    json["success"] = event.success;
    putOptional(json, "path", event.path);
    putOptional(json, "verified", event.verified);
    putOptional(json, "axFallback", event.axFallback);
    putOptional(json, "superseded", event.superseded);
    putOptional(json, "kind", event.kind);
    return json;
}

Json encode(const UndoEvent& event) {
    Json json = header(event.id, event.timestamp);
    putOptional(json, "relatedAnalysisID", event.relatedAnalysisID);
    putOptional(json, "word", event.word);
    putOptional(json, "frontApp", event.frontApp);
    putOptional(json, "secondsSinceLastSwitch", event.secondsSinceLastSwitch);
    return json;
}

Json encode(const DeferredWindowEvent& event) {
    Json json = header(event.id, event.timestamp);
    json["windowSize"] = event.windowSize;
    json["windowOutcome"] = event.windowOutcome;
    json["seededByRescue"] = event.seededByRescue;
    return json;
}

}  // namespace

nlohmann::ordered_json toJson(const StatisticsRecord& record) {
    return std::visit([](const auto& event) { return encode(event); }, record);
}

}  // namespace tavix
