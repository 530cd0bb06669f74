#include "veltrapass/plugin.h"

// Out of line, so that the DLL has something to export.
Plugin::Plugin() = default;
Plugin::Plugin(const Plugin&) = default;
Plugin& Plugin::operator=(const Plugin&) = default;
Plugin::~Plugin() = default;
