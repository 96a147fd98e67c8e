/*
 * Ties the login manager's lifetime to the collaborator's; it has no QObject parent and is deleted
 * here.
 */
#include "OrbCollaborator.h"

#include "OrbCWLogin.h"

OrbCollaborator::OrbCollaborator()
    : m_pLogin(new OrbCWLogin)
{
}

OrbCollaborator::~OrbCollaborator()
{
    delete m_pLogin;
}
