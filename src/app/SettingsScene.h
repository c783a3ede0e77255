#pragma once

#include <memory>

class AskStore;
class ProcessListViewModel;
class SettingsWindow;
class UpdaterState;
class UserDefaults;
struct LoginItemHooks;
struct UpdaterHooks;

// The settings window over the application's stores, with the live desktop behind its pages.
std::unique_ptr<SettingsWindow> makeSettingsWindow(ProcessListViewModel& model, AskStore& ask, UpdaterState& updates,
                                                   UserDefaults& defaults);

// What the General page does with the login item: the XDG autostart entry of this executable.
LoginItemHooks loginItemHooks();
// What the Updates page reads: the update state, the build's version and the product links.
UpdaterHooks updaterHooks(UpdaterState& updates);
