#pragma once
// One entry of the adapter model.
#include <string>

class CCard {
public:
    explicit CCard(std::string name);
    virtual ~CCard();
    CCard(const CCard&) = delete;
    CCard& operator=(const CCard&) = delete;

    const std::string& Name() const { return m_name; }
    // Reserved for a further description; empty.
    const std::string& SecondText() const { return m_secondText; }
    const std::string& ThirdText() const { return m_thirdText; }

private:
    std::string m_name;
    std::string m_secondText;
    std::string m_thirdText;
};
