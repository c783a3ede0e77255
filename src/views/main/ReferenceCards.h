#pragma once

class ExplainStore;
class FindingDetailView;
class LaunchItemDetailView;
class PortDetailView;
class ProcessInspectorView;
class ProcessListViewModel;

// Puts the "What is this?" card into the four detail panes, each over the window's one Explain
// store, with the subject of the row the pane shows.
void attachReferenceCards(ProcessListViewModel& model, ExplainStore& explain, ProcessInspectorView& inspector,
                          PortDetailView& port, FindingDetailView& finding, LaunchItemDetailView& launch);
