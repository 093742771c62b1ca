// What depends on the desktop the program runs on.
#pragma once
