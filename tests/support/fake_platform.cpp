/*
 * Swaps the process-wide platform registry over to one test's fakes and empties it again when that
 * test's object dies.
 */
#include "support/fake_platform.h"

#include "platform/platform_registry.h"

namespace quorvane::test {

FakePlatform::FakePlatform() {
    auto& registry = PlatformRegistry::instance();
    registry.reset();
    registry.setPreferenceStore(preferences);
    registry.setWindowManager(windowManager);
    registry.setUiHost(uiHost);
    registry.setAudio(audio);
    registry.setHaptics(haptics);
    registry.setCameraScanner(camera);
}

FakePlatform::~FakePlatform() {
    // Members outlive this body, so the fakes still exist during the reset.
    PlatformRegistry::instance().reset();
}

} // namespace quorvane::test
