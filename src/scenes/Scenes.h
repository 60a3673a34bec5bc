// SPDX-License-Identifier: Apache-2.0
#pragma once
// The application's two scenes: "Splash" plays the splash clip and then opens "MainScene", which
// holds every controller for the rest of the run.

namespace sc {

struct AppContext;

constexpr const char* kSplashScene = "Splash";
constexpr const char* kMainScene = "MainScene";

void RegisterScenes(AppContext& context);

}  // namespace sc
