// Where an application of the product family keeps its files.
#pragma once

// Whether the application is "Tarvo Pellwick". The first call's answer holds for good.
bool rk_path_app_is_pellwick();
