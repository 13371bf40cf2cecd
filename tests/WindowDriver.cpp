// What every back end's window driver shares: the list of answers, the application's start.
#include "WindowDriver.h"

#include "Application.h"

// Queues a file-dialog answer, keeping only the address of seen, so seen must outlive this object.
// Each adder returns *this, so answers chain in the order they are to be given.
ModalAnswers& ModalAnswers::FileDialog(DialogSeen& seen, std::u16string fileName) {
    auto answer = std::make_unique<Answer>();
    answer->kind = Answer::Kind::Dialog;
    answer->dialogSeen = &seen;
    answer->fileName = std::move(fileName);
    answers_.push_back(std::move(answer));
    return *this;
}

ModalAnswers& ModalAnswers::Box(BoxSeen& seen) {
    auto answer = std::make_unique<Answer>();
    answer->kind = Answer::Kind::Box;
    answer->boxSeen = &seen;
    answers_.push_back(std::move(answer));
    return *this;
}

ModalAnswers& ModalAnswers::Custom(std::function<void(void*)> custom) {
    auto answer = std::make_unique<Answer>();
    answer->kind = Answer::Kind::Custom;
    answer->custom = std::move(custom);
    answers_.push_back(std::move(answer));
    return *this;
}

// Scans from the front, so answers are given in the order they were added. Nothing here sets
// answered, so whoever runs an answer must set it, or Next keeps returning that answer.
ModalAnswers::Answer* ModalAnswers::Next() {
    for (auto& answer : answers_) {
        if (!answer->answered) return answer.get();
    }
    return nullptr;
}

// An empty list counts as all answered.
bool ModalAnswers::AllAnswered() const {
    for (const auto& answer : answers_) {
        if (!answer->answered) return false;
    }
    return true;
}

void driver::StartApplication(int& argc, char** argv) {
    InitializeApplication(argc, argv);
}
