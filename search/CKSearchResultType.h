#pragma once
// One numbering of search results for the remote commands, the search
// session and the search result thread.

enum SearchResultType : int {
    SearchResultCarrier = 1,
    SearchResultWaveform = 2,
    SearchResultStandard = 3,
    SearchResultPulse = 4,
    SearchResultCarrierPruning = 5,
    SearchResultPulsePruning = 6,
};
