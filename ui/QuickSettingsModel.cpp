#include "ui/QuickSettingsModel.h"

namespace tavix {

void QuickSettingsModel::publish(Values values) {
    if (values == values_) return;
    values_ = std::move(values);
    if (observer_) observer_();
}

}  // namespace tavix
