/*
 * Keeps the one service table; its entry stays null until hooks are installed.
 */
#include "app/shell/internet/online_services.h"

namespace {

OnlineServiceHooks services;

}  // namespace

void Online_SetServiceHooks(const OnlineServiceHooks& hooks) { services = hooks; }

const OnlineServiceHooks& Online_ServiceHooks() { return services; }
