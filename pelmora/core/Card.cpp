/*
 * Moves the given name into the card; the other texts stay empty.
 */
#include "Card.h"

#include <utility>

CCard::CCard(std::string name) : m_name(std::move(name)) {}

CCard::~CCard() = default;
