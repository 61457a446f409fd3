#include "features/support/support_providers.h"

#include "core/state/app_scope.h"
#include "features/support/domain/support_feedback.h"

namespace quorvane {

namespace {

class UnconfiguredSupportClient : public SupportClient {
public:
    QCoro::Task<SupportFeedbackResult> submit(SupportFeedbackRequest) override {
        co_return SupportFeedbackResult{false, kNoServerUrl};
    }
};

} // namespace

const ProviderDef<SupportClient> supportClientProvider{
    "supportClientProvider", [](AppScope&) -> std::shared_ptr<SupportClient> {
        return std::make_shared<UnconfiguredSupportClient>();
    }};

} // namespace quorvane
