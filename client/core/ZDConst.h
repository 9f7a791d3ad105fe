#pragma once

// The client's window messages (user-message base 1024).
constexpr int WM_GET_PERIOD_STATE = 1024 + 1;
constexpr int WM_REFRESH_DATA = 1024 + 2;
constexpr int WM_ERROR_STOP = 1024 + 3;
constexpr int WM_SHOW_STATUS = 1024 + 4;
constexpr int WM_CLEAR_DATA = 1024 + 5;
constexpr int WM_NEW_MESSAGES = 1024 + 6;
