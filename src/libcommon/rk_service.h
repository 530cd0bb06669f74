#pragma once

// RK_YES when the named Windows service is running; RK_NO also when that cannot be found out.
int rk_service_is_running(const char* name);
