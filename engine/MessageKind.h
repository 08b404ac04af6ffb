#pragma once

// What a message box is about, shown as its icon: a question asked before
// anything is written, a good end, or something that went wrong.
enum class MessageKind { Question, Information, Warning };
