#include "client/game/Game.h"

Game g_game;

void Game::init() {}

void Game::terminate() {}
