#pragma once

// Registers one template per view under "Prefabs/GUI/View/...", so every view index can be
// prepared and shown.
void RegisterViewTemplates();
