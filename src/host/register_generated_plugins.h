#pragma once

namespace quorvane {

class PlatformRegistry;
class MainWindow;

// Registers the Linux implementation of every platform plug-in, in a fixed order.
void RegisterGeneratedPlugins(PlatformRegistry& registry, MainWindow& window);

} // namespace quorvane
