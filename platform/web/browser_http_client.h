#pragma once
// The page's HTTP clients (browser_http_client.cpp): the app's own is the one makeHttpClient
// gives (platform/services/http_client.h); this one is for the page's scripted runs, which
// must see each transfer ended before their next step.

#include <memory>

#include "platform/services/http_client.h"

std::unique_ptr<vl::HttpClient> makeScriptedHttpClient();
