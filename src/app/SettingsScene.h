#pragma once

#include <memory>

class AskStore;
class ProcessListViewModel;
class SettingsWindow;

// The settings window over the application's stores, with the live desktop behind its pages.
std::unique_ptr<SettingsWindow> makeSettingsWindow(ProcessListViewModel& model, AskStore& ask);
