#pragma once

#include "engine/net/GenericProtocol.h"

struct PROXY_OPTIONS;

// The proxy of a connection from the settings' proxy group: a group that is
// switched off leaves its fields empty. The one place the two are mapped.
PROXY_SETTINGS ProxySettingsFrom(const PROXY_OPTIONS &options);
// The HTTP part alone, for what fetches pages over HTTP only (URL checks, page
// fetches, the link grabber).
PROXY_SETTINGS HttpProxySettingsFrom(const PROXY_OPTIONS &options);
