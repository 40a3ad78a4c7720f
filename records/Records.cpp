#include "records/Records.h"

#include "records/IncidentLog.h"
#include "records/SwitchStatistics.h"
#include "records/Telemetry.h"

namespace tavix {

Records Records::create(Dispatch& dispatch, const std::string& stateDirectory, Options options) {
    Records records;
    records.incidents =
        std::make_shared<IncidentLog>(dispatch, stateDirectory, options.mirrorIncidentsToLog);
    SwitchStatistics::Options statistics;
    statistics.logDir = stateDirectory;
    statistics.recordUnderTestRunner = options.recordStatisticsUnderTestRunner;
    records.statistics = std::make_shared<SwitchStatistics>(dispatch, std::move(statistics));
    records.telemetry = std::make_shared<Telemetry>(dispatch.clock(), records.incidents);
    return records;
}

}  // namespace tavix
