#pragma once

#include <memory>

class AskStore;
class ProcessListViewModel;
class SettingsWindow;
class UpdaterState;
class UserDefaults;

// The settings window over the application's stores and settings, with the login item, the
// update state, the build and the product links behind its pages.
std::unique_ptr<SettingsWindow> makeSettingsWindow(ProcessListViewModel& model, AskStore& ask, UpdaterState& updater,
                                                   UserDefaults& defaults);
