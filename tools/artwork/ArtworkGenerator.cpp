#include "PluginHost.h"
int main() { return 0; }
