#pragma once
#include <string>
#include <vector>

#include "rules/source/KvfRecords.h"

// A plain-text chart of a rule set, for learning or checking a layout: the device keys, the
// symbol rules in the order they are tried, the structure rules in the order they are tried,
// and every language component with its chords and texts. Files are taken in load order;
// components of the same name are joined as loading joins them. Rules that an earlier rule
// hides are marked.
struct KvfChartFile {
    std::string name; // as shown in the chart
    KvfFileRecords source;
};

std::string KvfChart_text(const std::vector<KvfChartFile>& files);
